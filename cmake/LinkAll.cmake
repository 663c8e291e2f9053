# tv_link_available(target): links every project library that exists in this configuration, and
# the reference peers (libjpeg-turbo, assimp, stb) that tests and benchmarks compare against.
function(tv_link_available target)
    foreach(lib tv_toolkit tv_engine tv_assetio tv_math)
        if(TARGET ${lib})
            target_link_libraries(${target} PRIVATE ${lib})
        endif()
    endforeach()
    foreach(peer PkgConfig::LIBJPEG PkgConfig::ASSIMP PkgConfig::VORBISFILE PkgConfig::VORBISENC
                 PkgConfig::VORBIS PkgConfig::ZLIB)
        if(TARGET ${peer})
            target_link_libraries(${target} PRIVATE ${peer})
        endif()
    endforeach()
    if(STB_INCLUDE_DIR)
        target_include_directories(${target} PRIVATE ${STB_INCLUDE_DIR})
    endif()
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE
        TV_SHARED_DIR="${TV_SHARED_DIR}" TV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TV_RUN_DIR="${TV_RUN_DIR}" TV_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()
