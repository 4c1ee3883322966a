# Helpers shared by the project's CMakeLists files.

# talvora_library(NAME DIR LIBS...): a static library of every source in DIR.
# Nothing is added while DIR has no sources yet.
function(talvora_library name dir)
  file(GLOB _sources CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${dir})
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# talvora_tests(DIR LIBS...): one QtTest executable per tst_*.cpp in DIR, each
# a ctest case run offscreen. Sources in DIR/support/ are shared by them.
function(talvora_tests dir)
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${dir}/support/*.cpp ${dir}/support/*.h)
  foreach(_test ${_tests})
    get_filename_component(_name ${_test} NAME_WE)
    add_executable(${_name} ${_test} ${_support})
    target_include_directories(${_name} PRIVATE ${dir}/support)
    set(_libs)
    foreach(_lib ${ARGN})
      if(TARGET ${_lib} OR _lib MATCHES "::")
        list(APPEND _libs ${_lib})
      endif()
    endforeach()
    target_link_libraries(${_name} PRIVATE ${_libs} Qt6::Test)
    target_compile_definitions(${_name} PRIVATE
      TALVORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALVORA_BIN_DIR="${TALVORA_BIN_DIR}")
    add_test(NAME ${_name} COMMAND ${_name})
    set_tests_properties(${_name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALVORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 120)
  endforeach()
endfunction()

# talvora_copy_assets(TARGET): copies assets/smile and assets/sound beside the
# target's program file, where the program looks for them.
function(talvora_copy_assets target)
  foreach(_dir smile sound)
    if(EXISTS ${CMAKE_SOURCE_DIR}/assets/${_dir})
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory
                ${CMAKE_SOURCE_DIR}/assets/${_dir} $<TARGET_FILE_DIR:${target}>/${_dir})
    endif()
  endforeach()
endfunction()
