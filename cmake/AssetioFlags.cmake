# Per-file instruction sets of tv_assetio. Only the AVX2 inverse DCT is built with -mavx2; the
# decoder calls it only after a run-time check, so the library still runs on SSE2-only machines.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/assets/jpeg_idct_avx2.cpp
                                PROPERTIES COMPILE_OPTIONS "-mavx2")
endif()
