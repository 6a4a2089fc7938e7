# The build's revision text, the same in every program and in the package:
# generated/GitRevision.h, rewritten at each build by GitRevision.cmake (only
# when its text changes). A program that shows it calls ostrell_use_revision.
set(OSTRELL_REVISION_DIR ${CMAKE_BINARY_DIR}/generated)
set(OSTRELL_REVISION_HEADER ${OSTRELL_REVISION_DIR}/GitRevision.h)
add_custom_target(ostrell_git_revision
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${OSTRELL_REVISION_HEADER}
          -DFALLBACK_VERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/GitRevision.cmake
  BYPRODUCTS ${OSTRELL_REVISION_HEADER}
  COMMENT "Stamping the revision"
  VERBATIM)

function(ostrell_use_revision target)
  add_dependencies(${target} ostrell_git_revision)
  target_include_directories(${target} PRIVATE ${OSTRELL_REVISION_DIR})
endfunction()
