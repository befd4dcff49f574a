# Values the program carries built in. Each is a cache variable so that a
# deployment or a test build can point them elsewhere without touching code.
# Passwords and addresses have no defaults: a build that ships must be given
# the maker's own (the release preset refuses to configure without them), and
# the test and demo presets give theirs.
set(IBPT_CENTRAL_DB_USER "ruroduzavadizev" CACHE STRING "User name on the maker's central MySQL server")
set(IBPT_CENTRAL_DB_PASSWORD "" CACHE STRING "Password on the maker's central MySQL server")
set(IBPT_LOCAL_DB_USER "root" CACHE STRING "User name on the store's MySQL server")
set(IBPT_LOCAL_DB_PASSWORD "" CACHE STRING "Password on the store's MySQL server")
set(IBPT_DOWNLOAD_URL "" CACHE STRING "Address of the state's table file")
set(IBPT_SMTP_HOST "" CACHE STRING "The maker's SMTP server")
set(IBPT_MAIL_FROM "" CACHE STRING "Sender mailbox of the update report")
set(IBPT_MAIL_REPORT_TO "" CACHE STRING "Fixed recipient of the update report")
set(IBPT_SMTP_PASSWORD "" CACHE STRING "SMTP password of the sender mailbox (12 characters)")
option(IBPT_REQUIRE_BUILT_IN_VALUES "Refuse to configure unless every password and address is given" OFF)

if(IBPT_REQUIRE_BUILT_IN_VALUES)
    set(missing "")
    foreach(name IBPT_CENTRAL_DB_PASSWORD IBPT_LOCAL_DB_PASSWORD IBPT_DOWNLOAD_URL IBPT_SMTP_HOST IBPT_MAIL_FROM
                 IBPT_MAIL_REPORT_TO IBPT_SMTP_PASSWORD)
        if("${${name}}" STREQUAL "")
            list(APPEND missing "${name}")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "Build de produção sem senhas e endereços próprios; faltam: ${missing} (-D<nome>=<valor>).")
    endif()
endif()

# Secrets are stored XOR-scrambled so that they never appear as plain strings
# in the binary; the key is only meant to defeat `strings`, not an attacker.
function(ibpt_scramble out value)
    set(key 0x5A)
    string(HEX "${value}" hex)
    string(LENGTH "${hex}" len)
    set(bytes "")
    set(i 0)
    set(k 0)
    while(i LESS len)
        string(SUBSTRING "${hex}" ${i} 2 byte)
        math(EXPR scrambled "(0x${byte} ^ ((${key} + ${k} * 29) & 255))" OUTPUT_FORMAT HEXADECIMAL)
        string(APPEND bytes "${scrambled}, ")
        math(EXPR i "${i} + 2")
        math(EXPR k "${k} + 1")
    endwhile()
    # A trailing unscrambled 0 keeps the array valid for an empty value.
    set(${out} "{ ${bytes}0 }" PARENT_SCOPE)
endfunction()

ibpt_scramble(IBPT_CENTRAL_DB_PASSWORD_SCRAMBLED "${IBPT_CENTRAL_DB_PASSWORD}")
ibpt_scramble(IBPT_LOCAL_DB_PASSWORD_SCRAMBLED "${IBPT_LOCAL_DB_PASSWORD}")
ibpt_scramble(IBPT_SMTP_PASSWORD_SCRAMBLED "${IBPT_SMTP_PASSWORD}")
