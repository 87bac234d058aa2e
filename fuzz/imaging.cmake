# Picture readers and the palette block.
foreach(reader tga bmp igf png)
  string(SUBSTRING ${reader} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${reader} 1 -1 rest)
  varnek_add_fuzzer(${reader} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${first}${rest}Fuzz.cpp)
endforeach()
varnek_add_fuzzer(palette SOURCES ${CMAKE_CURRENT_LIST_DIR}/PaletteFuzz.cpp)
