# Adds the packaging's templates to the command that writes po/qmv.pot;
# po/CMakeLists.txt includes this after defining it. Each kind of template
# needs its own reading: a desktop entry's keys, the AppStream and
# shared-mime-info rules of what is translatable in their XML.
include(${PROJECT_SOURCE_DIR}/packaging/Texts.cmake)

qmv_installer_text_keys(installer_keys)
list(TRANSFORM installer_keys PREPEND --keyword=)

set(options --from-code=UTF-8 --add-comments=TRANSLATORS: --add-location=file --sort-by-file --join-existing
    -o ${QMV_POT})
set(commands
  COMMAND ${QMV_XGETTEXT} ${options} --language=Desktop packaging/qmv-save-game-modifier.desktop.in
  COMMAND ${QMV_XGETTEXT} ${options} --language=Desktop --keyword= ${installer_keys} packaging/windows/installer-texts.in)
set(templates packaging/qmv-save-game-modifier.desktop.in packaging/windows/installer-texts.in)
# A build without the rules (the web's) makes a template without these
# texts, which nothing there uses; the Linux build stops without them.
if(QMV_METAINFO_ITS AND QMV_MIME_ITS)
  list(APPEND commands
    COMMAND ${QMV_XGETTEXT} ${options} --its=${QMV_METAINFO_ITS} packaging/metainfo.xml.in
    COMMAND ${QMV_XGETTEXT} ${options} --its=${QMV_MIME_ITS} packaging/qmv-save-game-modifier-mime.xml.in)
  list(APPEND templates packaging/metainfo.xml.in packaging/qmv-save-game-modifier-mime.xml.in)
else()
  message(STATUS "No AppStream or shared-mime-info translation rules: qmv.pot lacks the metadata's texts")
endif()
list(TRANSFORM templates PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE template_paths)
add_custom_command(OUTPUT ${QMV_POT} APPEND ${commands} DEPENDS ${template_paths})
