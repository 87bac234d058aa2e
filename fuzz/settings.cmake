varnek_add_fuzzer(settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsFuzz.cpp ${CMAKE_SOURCE_DIR}/game/player/Settings.cpp
                  ${CMAKE_SOURCE_DIR}/game/GameServices.cpp ${CMAKE_SOURCE_DIR}/game/player/UserFile.cpp)
