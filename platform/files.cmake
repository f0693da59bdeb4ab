# The ini class and the non-blocking open of regular files need no Qt: every Qt-using library gets
# them through QvPlatform, and the sanitizer build reads damaged ini files with them alone.
add_library(QvFiles STATIC ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp ${CMAKE_CURRENT_LIST_DIR}/FileOpen.cpp)
target_link_libraries(QvFiles PUBLIC QvText QvTempFiles)
