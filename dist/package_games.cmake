# Run by CPack after the installation into its staging directory, before the package is made:
# the programs move from usr/bin to usr/games, where a Debian system keeps its games. The game
# finds its data from there as from bin (../share/brinemark beside the program).
file(GLOB_RECURSE BM_STAGED_BIN_DIRS LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin")
foreach(dir ${BM_STAGED_BIN_DIRS})
  if(IS_DIRECTORY "${dir}" AND dir MATCHES "/usr/bin$")
    get_filename_component(usr "${dir}" DIRECTORY)
    file(RENAME "${dir}" "${usr}/games")
  endif()
endforeach()
