# check_generated_assets.cmake - runs gen_assets into a fresh directory and
# fails if any file differs from the committed copy in assets/, so the
# committed assets cannot drift from the generator.
#
# Inputs: GEN_ASSETS (the program), OUT_DIR (scratch), ASSET_DIR (assets/).
set(asset_files
  cube.obj monkey.obj projectile.obj turret.obj
  brick.jpg monster1.png projectile.jpg turret.png)

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${GEN_ASSETS}" "${OUT_DIR}" RESULT_VARIABLE gen_result)
if(NOT gen_result EQUAL 0)
  message(FATAL_ERROR "gen_assets failed: ${gen_result}")
endif()

set(stale "")
foreach(name IN LISTS asset_files)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT_DIR}/${name}" "${ASSET_DIR}/${name}"
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale "${name}")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "Committed assets differ from the generator's output: ${stale}\n"
    "Regenerate them with: gen_assets <source>/assets")
endif()
list(LENGTH asset_files asset_count)
message(STATUS "${asset_count} generated assets match the committed ones")
