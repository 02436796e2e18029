# The packaging's texts in the catalogs' languages: the launcher, the
# software-centre entry and the file type on Linux, the installer's own
# texts on Windows. Their English is written in templates (*.in); gettext
# takes it into po/qmv.pot (PotTexts.cmake) and merges the translations of
# po/LINGUAS back at build time, the standard way for these formats.

find_program(QMV_MSGFMT msgfmt REQUIRED)
set(QMV_PO_DIR ${PROJECT_SOURCE_DIR}/po CACHE PATH
    "Folder of the catalogs (LINGUAS and LANG.po) that the packaging's texts are merged from")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QMV_PO_DIR}/LINGUAS)
# As gettext reads it: codes apart by blanks or lines, "#" to the line's end.
file(STRINGS ${QMV_PO_DIR}/LINGUAS lines)
list(TRANSFORM lines REPLACE "#.*" "")
string(REGEX REPLACE "[ \t]+" ";" QMV_PACKAGING_LANGUAGES "${lines}")
list(REMOVE_ITEM QMV_PACKAGING_LANGUAGES "")
set(QMV_INSTALLER_TEXTS ${PROJECT_SOURCE_DIR}/packaging/windows/installer-texts.in)
# What is translatable in the metadata and the file type: the rules that
# appstream and shared-mime-info give gettext.
find_file(QMV_METAINFO_ITS metainfo.its PATHS /usr/share/gettext/its NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
find_file(QMV_MIME_ITS shared-mime-info.its PATHS /usr/share/gettext/its NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)

# The keys of the installer's texts: each "Key=English" line of its template.
function(qmv_installer_text_keys out)
  file(STRINGS ${QMV_INSTALLER_TEXTS} lines REGEX "^[A-Za-z]+=")
  list(TRANSFORM lines REPLACE "=.*" "")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

# qmv_merge_texts(TEMPLATE in OUTPUT out MODE desktop|xml [ITS_LANGUAGE name]
#                 [KEYWORDS key...])
# Writes OUTPUT: TEMPLATE with every translation the catalogs have added
# (Name[de]=..., <summary xml:lang="de">...). ITS_LANGUAGE names the XML
# kind as gettext's rules do (MetaInfo, shared-mime-info); KEYWORDS are a
# desktop-style file's keys beyond a launcher's own.
function(qmv_merge_texts)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TEMPLATE;OUTPUT;MODE;ITS_LANGUAGE" "KEYWORDS")
  set(options --${arg_MODE})
  if(arg_ITS_LANGUAGE)
    if(NOT QMV_METAINFO_ITS OR NOT QMV_MIME_ITS)
      message(FATAL_ERROR "gettext's rules for AppStream and shared-mime-info are missing: "
                          "install appstream and shared-mime-info")
    endif()
    list(APPEND options --language=${arg_ITS_LANGUAGE})
  endif()
  foreach(key IN LISTS arg_KEYWORDS)
    list(APPEND options --keyword=${key})
  endforeach()
  set(catalogs ${QMV_PACKAGING_LANGUAGES})
  list(TRANSFORM catalogs APPEND .po)
  list(TRANSFORM catalogs PREPEND ${QMV_PO_DIR}/)
  get_filename_component(name ${arg_OUTPUT} NAME)
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${QMV_MSGFMT} ${options} --template=${arg_TEMPLATE} -d ${QMV_PO_DIR} -o ${arg_OUTPUT}
    DEPENDS ${arg_TEMPLATE} ${QMV_PO_DIR}/LINGUAS ${catalogs}
    COMMENT "Merging the translations into ${name}"
    VERBATIM)
endfunction()
