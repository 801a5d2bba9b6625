# Writes LingqiCommit.h with the source tree's commit (git describe --always --dirty), or
# "unknown" outside a git checkout. Run at every build; the header is rewritten only when the
# commit changed, so only the few sources that include it compile again.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" describe --always --dirty
  OUTPUT_VARIABLE LINGQI_COMMIT
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE failed)
if(failed OR NOT LINGQI_COMMIT)
  set(LINGQI_COMMIT unknown)
endif()
set(content "#pragma once\n#define LINGQI_COMMIT \"${LINGQI_COMMIT}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" written)
endif()
if(NOT content STREQUAL written)
  file(WRITE "${OUTPUT}" "${content}")
endif()
