# Warnings and the optional sanitizer build, applied to every target of the project.
option(PELLIX_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)

function(pellix_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(PELLIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
