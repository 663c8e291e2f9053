# Libraries of the platform layer (program) and of the tests, benchmarks and asset tools.

find_package(OpenGL REQUIRED COMPONENTS OpenGL)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate) # PNG frames of the capture

# Everything the engine library needs from the platform.
add_library(tv_platform_deps INTERFACE)
target_link_libraries(tv_platform_deps INTERFACE
    PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::VORBISFILE PkgConfig::KISSFFT PkgConfig::LIBDEFLATE
    OpenGL::GL OpenGL::GLU)

# Peers and helpers for tests, benchmarks and the asset tools (never the program itself).
pkg_check_modules(LIBJPEG IMPORTED_TARGET libjpeg)
pkg_check_modules(ASSIMP IMPORTED_TARGET assimp)
pkg_check_modules(VORBISENC IMPORTED_TARGET vorbisenc)
# vorbisenc callers use libvorbis and libogg directly; their .pc files list them only as private
pkg_check_modules(VORBIS IMPORTED_TARGET vorbis ogg)
pkg_check_modules(FREETYPE IMPORTED_TARGET freetype2)
pkg_check_modules(ZLIB IMPORTED_TARGET zlib) # the PNG compression bench compares against it
find_package(GTest)
find_package(benchmark)
find_path(STB_INCLUDE_DIR stb/stb_image.h)
