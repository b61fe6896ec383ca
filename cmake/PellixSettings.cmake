# Warnings and the optional sanitizer build, applied to every target of the project.
option(PELLIX_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
# The test command turns this on, so that a new warning fails the build there.
option(PELLIX_WERROR "Treat compiler warnings as errors" OFF)

function(pellix_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(PELLIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(PELLIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
