# The ini class and the non-blocking open of regular files need no Qt: every Qt-using library gets
# them through QvPlatform, and the sanitizer build reads damaged ini files with them alone.
add_library(QvFiles STATIC ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp ${CMAKE_CURRENT_LIST_DIR}/FileOpen.cpp)
target_link_libraries(QvFiles PUBLIC QvText QvTempFiles)
# The note of a line file's run (RunNote.h): its format alone, without Qt, so that the sanitizer
# build fuzzes its reader. OpenSSL: the checksums of a run's bytes.
find_package(OpenSSL REQUIRED)
add_library(QvRunNote STATIC ${CMAKE_CURRENT_LIST_DIR}/RunNote.cpp)
target_link_libraries(QvRunNote PUBLIC OpenSSL::Crypto)
