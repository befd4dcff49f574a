# The build of the operating-system layer alone: plain C++ and GoogleTest, no
# Qt, libcurl or MariaDB client. The Windows cross build (preset windows-cross)
# is this one, as no Windows builds of those libraries are at hand here.
if(IBPT_BUILD_TESTS)
    # GoogleTest from Debian's source package, built with the same compiler,
    # before the project's warning flags apply.
    set(IBPT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${IBPT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

add_compile_options(-Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor)
if(IBPT_WERROR)
    add_compile_options(-Werror)
endif()

add_subdirectory(platform/os)

if(IBPT_BUILD_TESTS)
    enable_testing()
    include(GoogleTest)
    add_subdirectory(tests/os)
endif()
