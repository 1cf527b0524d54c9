# The output is bit-exact, so the floating-point contract is part of the build:
# no fused multiply-add, no fast-math reassociation, SSE2 (never x87) on x86.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86|AMD64|amd64|x86_64)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
