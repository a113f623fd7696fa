# Warnings as interface targets: link orvante_warnings to every target of ours,
# orvante_core_warnings to the Qt-free core on top of it.

# The value texts depend on unfused multiply and add.
add_compile_options(-ffp-contract=off)

# Off by default, so that a packager's build with another compiler never stops on a warning
# that compiler adds; every preset of ours turns it on.
option(ORVANTE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

add_library(orvante_warnings INTERFACE)
target_compile_options(orvante_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow $<$<BOOL:${ORVANTE_WARNINGS_AS_ERRORS}>:-Werror>)

add_library(orvante_core_warnings INTERFACE)
target_link_libraries(orvante_core_warnings INTERFACE orvante_warnings)
target_compile_options(orvante_core_warnings INTERFACE
  -Wconversion -Wsign-conversion -Wold-style-cast)
