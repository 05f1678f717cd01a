# Warnings and sanitizers for every target. The presets in CMakePresets.json choose among them:
# the test build uses AddressSanitizer and UndefinedBehaviorSanitizer with warnings as errors, the
# thread build ThreadSanitizer.

option(PELLORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PELLORA_TSAN "Build with ThreadSanitizer" OFF)
option(PELLORA_WERROR "Treat compiler warnings as errors" OFF)

if(PELLORA_SANITIZE AND PELLORA_TSAN)
  message(FATAL_ERROR "PELLORA_SANITIZE and PELLORA_TSAN exclude each other: ThreadSanitizer runs alone")
endif()

add_compile_options(-Wall -Wextra)
if(PELLORA_WERROR)
  add_compile_options(-Werror)
endif()

if(PELLORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PELLORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
