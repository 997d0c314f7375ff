# Generates the OpenGL 3.1 core loader with Debian's glad at configure time.
# The generated code lives in the build tree only; entry points are resolved
# at run time through SDL_GL_GetProcAddress.
set(GLAD_OUT ${CMAKE_BINARY_DIR}/glad)
set(GLAD_INCLUDE_DIR ${GLAD_OUT}/include)
set(GLAD_SOURCES ${GLAD_OUT}/src/gl.c)
find_program(GLAD_PROGRAM glad PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT GLAD_PROGRAM)
  find_program(GLAD_PROGRAM glad)
endif()
if(NOT GLAD_PROGRAM)
  message(FATAL_ERROR "glad not found: install python3-glad (scripts/install-deps.sh)")
endif()
if(NOT EXISTS ${GLAD_SOURCES})
  execute_process(
    COMMAND ${GLAD_PROGRAM} --reproducible --quiet --api gl:core=3.1
            --extensions GL_ARB_shader_subroutine,GL_ARB_texture_filter_anisotropic,GL_EXT_texture_filter_anisotropic
            --out-path ${GLAD_OUT} c
    RESULT_VARIABLE GLAD_RESULT OUTPUT_VARIABLE GLAD_LOG ERROR_VARIABLE GLAD_LOG)
  if(NOT GLAD_RESULT EQUAL 0 OR NOT EXISTS ${GLAD_SOURCES})
    message(FATAL_ERROR "glad failed (${GLAD_RESULT}): ${GLAD_LOG}")
  endif()
endif()
set_source_files_properties(${GLAD_SOURCES} PROPERTIES COMPILE_OPTIONS "-w")
