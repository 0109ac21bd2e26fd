# SPDX-License-Identifier: MIT
# BeamcorrLayer.cmake - one library target per layer of the program.
#
# beamcorr_layer(<target> [INTERFACE]) makes the library of the layer whose
# folder holds the calling CMakeLists.txt, from every .cpp file in it and its
# detail/ folder (a header-only layer is an INTERFACE library). A layer's
# headers are included by their path from the top of the tree
# ("textio/numbers/exact_decimal.h"), but the top of the tree is on no include
# path: each layer has an include root of its own in the build folder, holding
# one link to its folder and nothing else. A target sees a header only if it
# links the layer that owns it, so linking a layer PRIVATE keeps its headers
# from the layers above, and a header of a layer that is not linked does not
# exist for the compiler.
function(beamcorr_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 layer "INTERFACE" "" "")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  if(layer_INTERFACE)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
