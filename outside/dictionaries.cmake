# The maker's dictionary libraries: Pamuro.so, Lunaro.so, Mebrix.so, Koduna.so, Tirvane.so and
# Sokelt.so, each answering from its data file in Dic/ that the address master writes. Their
# interface headers are shared with the program's wrappers (target DictionaryApi).
add_library(DictionaryApi INTERFACE)
target_include_directories(DictionaryApi INTERFACE
  ${CMAKE_CURRENT_SOURCE_DIR}/dictdata ${CMAKE_CURRENT_SOURCE_DIR}/Pamuro ${CMAKE_CURRENT_SOURCE_DIR}/Lunaro
  ${CMAKE_CURRENT_SOURCE_DIR}/Mebrix ${CMAKE_CURRENT_SOURCE_DIR}/Koduna ${CMAKE_CURRENT_SOURCE_DIR}/Tirvane
  ${CMAKE_CURRENT_SOURCE_DIR}/Sokelt)

add_library(DictionaryData STATIC dictdata/DicData.cpp dictdata/AddressMatch.cpp)
target_link_libraries(DictionaryData PUBLIC DictionaryApi)
set_target_properties(DictionaryData PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

foreach(lib Pamuro Lunaro Mebrix Koduna Tirvane Sokelt)
  add_library(${lib} SHARED ${lib}/${lib}.cpp)
  target_link_libraries(${lib} PRIVATE DictionaryData)
  set_target_properties(${lib} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${QV_BIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endforeach()
add_custom_target(DictionaryLibraries DEPENDS Pamuro Lunaro Mebrix Koduna Tirvane Sokelt)
