# logger_library(<name> SOURCES <files...> PUBLIC <libraries...> [PRIVATE <libraries...>])
#
# One folder, one static library with the source folder as its include root, so includes read
# "core/lines/session.h". Beside it a small program links the whole library with what it names
# and nothing else: a call into a part it does not name (an include that runs back up, say) is an
# undefined reference there, and the build fails.
function(logger_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  logger_warnings(${name})
  # Qt's headers dominate compile time; each library parses those of its modules once.
  if(Qt6::Widgets IN_LIST ARG_PUBLIC)
    target_precompile_headers(${name} PRIVATE <QtWidgets/QtWidgets> <vector> <optional> <memory>)
  else()
    target_precompile_headers(${name} PRIVATE <QByteArray> <QString> <QStringList> <QObject>
      <vector> <optional> <memory>)
  endif()

  add_executable(${name}_links ${PROJECT_SOURCE_DIR}/cmake/link_probe.cpp)
  set_target_properties(${name}_links PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()
