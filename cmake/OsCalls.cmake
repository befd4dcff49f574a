# Operating-system calls live in platform/os only. A POSIX or Win32 call needs
# its system header, so a source outside platform/os (tests excepted) that
# includes one fails the configure step. The list names the headers through
# which the C and C++ libraries do not already reach.
set(IBPT_OS_HEADERS
    "unistd|fcntl|dirent|netdb|malloc|poll|pthread|termios|dlfcn|spawn|utime|pwd|grp|ifaddrs"
    "|windows|winsock|winsock2|ws2tcpip|winbase|io|direct|process|psapi|shlobj|tlhelp32|iphlpapi")
string(JOIN "" IBPT_OS_HEADERS ${IBPT_OS_HEADERS})
set(IBPT_OS_HEADER_REGEX "^[ \t]*#[ \t]*include[ \t]*<((${IBPT_OS_HEADERS})\\.h|(sys|arpa|netinet|net|linux)/[^>]+)>")

function(ibpt_check_os_calls)
    file(GLOB folders RELATIVE ${PROJECT_SOURCE_DIR} LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/*)
    set(sources "")
    foreach(folder IN LISTS folders)
        if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} AND NOT folder MATCHES "^(build|tests|\\.git)$")
            file(GLOB_RECURSE found RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
                 ${PROJECT_SOURCE_DIR}/${folder}/*.h)
            list(APPEND sources ${found})
        endif()
    endforeach()
    set(offenders "")
    foreach(source IN LISTS sources)
        if(source MATCHES "^platform/os/")
            continue()
        endif()
        file(STRINGS ${PROJECT_SOURCE_DIR}/${source} lines REGEX "${IBPT_OS_HEADER_REGEX}")
        foreach(line IN LISTS lines)
            list(APPEND offenders "${source}: ${line}")
        endforeach()
    endforeach()
    if(offenders)
        list(JOIN offenders "\n  " text)
        message(FATAL_ERROR "System calls belong in platform/os; these sources include system headers:\n  ${text}")
    endif()
endfunction()
