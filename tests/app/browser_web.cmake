# The page's services' suite under node, in the browser build (included by tests/CMakeLists.txt):
# the same sources as natively, with the command line's parser compiled in for the test that
# holds the page's reading of its settings to the command line's.
quillon_test(NAME browser_services_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/browser_query_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser_prefs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser_fetch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser_lessons_test.cpp
    ${PROJECT_SOURCE_DIR}/app/browser/query_settings.cpp
    ${PROJECT_SOURCE_DIR}/app/browser/indexed_db_sync.cpp
    ${PROJECT_SOURCE_DIR}/app/browser/synced_prefs_store.cpp
    ${PROJECT_SOURCE_DIR}/app/browser/synced_record_store.cpp
    ${PROJECT_SOURCE_DIR}/app/browser/synced_choices_store.cpp
    ${PROJECT_SOURCE_DIR}/app/browser/page_lessons.cpp
    ${PROJECT_SOURCE_DIR}/app/net/fetch_web_client.cpp
    ${PROJECT_SOURCE_DIR}/app/game/options.cpp
    ${PROJECT_SOURCE_DIR}/app/game/option_values.cpp
    ${PROJECT_SOURCE_DIR}/app/model/autoplay.cpp
  LIBS quillon_window_core scenes quillon_model CLI11::CLI11 GTest::gmock)
