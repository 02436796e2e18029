# Writes OUTPUT, a C++ source holding every file of FILES as bytes, as the
# table kArtFiles of description/PictureArt.h in namespace NAMESPACE (qmv if
# not given).
if(NOT NAMESPACE)
  set(NAMESPACE qmv)
endif()
set(body "")
set(table "")
set(index 0)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char kArt${index}[] = {\n${bytes}};\n")
  string(APPEND table "    {\"${name}\", kArt${index}, sizeof kArt${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
  "// Generated from description/pictures by Embed.cmake.\n"
  "#include \"description/PictureArt.h\"\n\n"
  "namespace ${NAMESPACE} {\n\nusing qmv::ArtFile;\n\nnamespace {\n\n${body}\n} // namespace\n\n"
  "extern const ArtFile kArtFiles[] = {\n${table}};\n"
  "extern const std::size_t kArtFileCount = sizeof kArtFiles / sizeof kArtFiles[0];\n\n"
  "} // namespace ${NAMESPACE}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
