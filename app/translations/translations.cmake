# The English interface: app/translations/sablo_<lang>.ts, plus one catalog
# per feature in features/<feature>_<lang>.ts, made into one .qm file per
# language with Qt Linguist's tools (qt6-l10n-tools) in data/translations
# beside the program, where the app looks for them at start.
find_program(SABLO_LUPDATE lupdate HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS}
             /usr/lib/qt6/bin /usr/lib/qt6/libexec REQUIRED)
find_program(SABLO_LRELEASE lrelease HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS}
             /usr/lib/qt6/bin /usr/lib/qt6/libexec REQUIRED)

set(SABLO_TRANSLATIONS en CACHE INTERNAL "Languages of the interface besides Chinese")
set(SABLO_TS_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

# The catalogs of `lang`, the main one first.
function(sablo_catalogs lang out)
  file(GLOB features CONFIGURE_DEPENDS ${SABLO_TS_DIR}/features/*_${lang}.ts)
  list(SORT features)
  set(${out} ${SABLO_TS_DIR}/sablo_${lang}.ts ${features} PARENT_SCOPE)
endfunction()

# Writes the .qm files of every language into `dir` (a data folder).
function(sablo_translations target dir)
  set(outputs)
  foreach(lang ${SABLO_TRANSLATIONS})
    sablo_catalogs(${lang} ts)
    set(qm ${dir}/translations/sablo_${lang}.qm)
    add_custom_command(OUTPUT ${qm}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/translations
                       COMMAND ${SABLO_LRELEASE} -silent ${ts} -qm ${qm}
                       DEPENDS ${ts} VERBATIM)
    list(APPEND outputs ${qm})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# `cmake --build --preset debug --target translations-update` refreshes the .ts
# files from the sources (new texts come in unfinished, for a translator).
set(update_commands)
foreach(lang ${SABLO_TRANSLATIONS})
  list(APPEND update_commands COMMAND ${SABLO_LUPDATE} -silent -locations none
       ${CMAKE_SOURCE_DIR}/app -ts ${SABLO_TS_DIR}/sablo_${lang}.ts)
endforeach()
add_custom_target(translations-update ${update_commands} VERBATIM)
