# Bundles the terminal and icon fonts from the Debian font packages into the
# app library's resources, so the program does not depend on installed fonts.
# The Debian package turns this off: it depends on the font packages instead
# of carrying copies, and the app finds the installed families by name.
option(SABLO_BUNDLE_FONTS "Build the terminal and icon fonts into the app library" ON)
if(NOT SABLO_BUNDLE_FONTS)
  # On the one file that reads it: the app library reuses the objects' precompiled
  # header, which a define on the whole target would no longer match.
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp TARGET_DIRECTORY app_objects
               APPEND PROPERTY COMPILE_DEFINITIONS SABLO_SYSTEM_FONTS)
  return()
endif()

set(SABLO_FONT_SOURCES
    JetBrainsMono-Regular.ttf /usr/share/fonts/truetype/jetbrains-mono
    JetBrainsMono-Bold.ttf /usr/share/fonts/truetype/jetbrains-mono
    MaterialIcons-Regular.ttf /usr/share/fonts/truetype/material-design-icons-iconfont)

set(SABLO_FONT_DIR ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(SABLO_FONT_QRC_ENTRIES "")
list(LENGTH SABLO_FONT_SOURCES _sablo_font_count)
math(EXPR _sablo_font_last "${_sablo_font_count} - 1")
foreach(_i RANGE 0 ${_sablo_font_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET SABLO_FONT_SOURCES ${_i} _name)
  list(GET SABLO_FONT_SOURCES ${_j} _dir)
  if(NOT EXISTS ${_dir}/${_name})
    message(FATAL_ERROR "Font ${_dir}/${_name} is missing; run scripts/setup")
  endif()
  configure_file(${_dir}/${_name} ${SABLO_FONT_DIR}/${_name} COPYONLY)
  # Stored as they are: the app hands the font database the library's own
  # bytes, with nothing to unpack or copy at start.
  string(APPEND SABLO_FONT_QRC_ENTRIES
         "    <file compression-algorithm=\"none\">${_name}</file>\n")
endforeach()

set(SABLO_FONT_QRC ${SABLO_FONT_DIR}/sablo_fonts.qrc)
file(CONFIGURE OUTPUT ${SABLO_FONT_QRC} CONTENT
     "<RCC>\n  <qresource prefix=\"/fonts\">\n${SABLO_FONT_QRC_ENTRIES}  </qresource>\n</RCC>\n")
target_sources(app_objects PRIVATE ${SABLO_FONT_QRC})
