# What `cmake --install` puts under the prefix: the game and the server in bin/, the built asset
# folder (pictures, sounds, text tables) and the game content in share/orvane/, where orvane looks
# for them beside its own bin/ folder.
include(GNUInstallDirs)

foreach(program orvane orvane-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET orvane_assets)
  install(DIRECTORY "${CMAKE_BINARY_DIR}/assets/" DESTINATION "${CMAKE_INSTALL_DATADIR}/orvane/assets")
endif()
if(EXISTS "${PROJECT_SOURCE_DIR}/server/content")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/server/content/" DESTINATION "${CMAKE_INSTALL_DATADIR}/orvane/content")
endif()
