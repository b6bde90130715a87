# Writes bankdate.h: the day the bank last changed. Git knows it for a
# committed bank; with uncommitted edits or without git, the newest of the
# bank's files says it.
set(paths bank/works bank/labblock.h bank/documents.h bank/bank.h)
execute_process(COMMAND git log -1 --format=%cs -- ${paths}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed
                OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git status --porcelain -- ${paths}
                WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE edits OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(failed OR NOT date MATCHES "^[0-9]+-[0-9]+-[0-9]+$" OR NOT edits STREQUAL "")
    file(GLOB files "${SOURCE_DIR}/bank/works/*.h" "${SOURCE_DIR}/bank/labblock.h" "${SOURCE_DIR}/bank/documents.h"
         "${SOURCE_DIR}/bank/bank.h")
    set(date "")
    foreach(file IN LISTS files)
        file(TIMESTAMP "${file}" stamp "%Y-%m-%d" UTC)
        if(stamp STRGREATER date)
            set(date "${stamp}")
        endif()
    endforeach()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#define BANK_DATE \"${date}\"\n")
