# Read by cpack before it writes the packages: every time stamp inside them is the time of
# the commit they are built from, as Debian's reproducible builds have it, so that two runs
# from the same commit give the same bytes. A SOURCE_DATE_EPOCH given by the caller stands;
# outside a git checkout the time stamps are the files' own.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(
        COMMAND git -C "${CPACK_TOLVANEX_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE commit_time
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status
        ERROR_QUIET)
    if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    endif()
endif()
