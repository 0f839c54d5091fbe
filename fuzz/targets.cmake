quillon_fuzz(review_status_fuzz SOURCES review_status_fuzz.cpp
             ${PROJECT_SOURCE_DIR}/screens/review_status.cpp)

find_package(tomlplusplus CONFIG REQUIRED)
quillon_fuzz(settings_fuzz SOURCES settings_fuzz.cpp ${PROJECT_SOURCE_DIR}/app/game/settings_file.cpp
             LIBS tomlplusplus::tomlplusplus)

quillon_fuzz(lesson_fuzz SOURCES lesson_fuzz.cpp ${PROJECT_SOURCE_DIR}/app/model/lesson_file.cpp
             LIBS tomlplusplus::tomlplusplus)

find_package(PkgConfig REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
quillon_fuzz(class_message_fuzz SOURCES class_message_fuzz.cpp ${PROJECT_SOURCE_DIR}/app/class_mode/class_message.cpp
             LIBS PkgConfig::UTF8PROC)
