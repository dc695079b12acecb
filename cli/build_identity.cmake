# Writes build_identity.h with the build a dispatch record names: the commit built (with
# "+changes" when the tree differed from it), the compiler and the build type. Run at every
# build, so that a build after a checkout never names the commit it was configured from; the
# header is only rewritten when its text changes.
# Inputs: SOURCE_DIR, TEMPLATE, OUTPUT, COMPILER, BUILD_TYPE.
execute_process(COMMAND git rev-parse --short=12 HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE ORVANE_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git status --porcelain --untracked-files=no
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE ORVANE_TREE_CHANGES OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT ORVANE_COMMIT)
  set(ORVANE_COMMIT "unknown-commit")
elseif(ORVANE_TREE_CHANGES)
  string(APPEND ORVANE_COMMIT "+changes")
endif()
set(ORVANE_BUILD_IDENTITY "${ORVANE_COMMIT} ${COMPILER} ${BUILD_TYPE}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
