# Fails when a source file includes from a folder above its own in the layers
# util <- scan <- movie <- driver: a folder may include from its own layer and
# those below it, never from one above.
#
# Usage: cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P CheckLayers.cmake

set(layers util scan movie driver)
set(violations "")
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*" "\\1" target "${line}")
      list(FIND layers ${target} target_rank)
      if(target_rank GREATER rank)
        file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${file}")
        string(STRIP "${line}" line)
        list(APPEND violations "${shown}: ${line} (${layer} may include only from layers below it)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " shown)
  message(FATAL_ERROR "Includes against the layers util <- scan <- movie <- driver:\n  ${shown}")
endif()
file(TOUCH "${STAMP}")
