# cmake -DZIP=zip -DOUTPUT=a.zip -DSTAGE=dir -DEPOCH=seconds -DMEMBERS=file;... -P zip.cmake
# A zip whose bytes depend on the members' contents alone: they go in the
# order given, each with mode 644 and the time EPOCH, which zip stores as
# local time, so in UTC here.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
set(staged)
foreach(member IN LISTS MEMBERS)
  file(COPY ${member} DESTINATION ${STAGE}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  get_filename_component(name ${member} NAME)
  list(APPEND staged ${name})
endforeach()
execute_process(COMMAND touch -d @${EPOCH} ${staged} WORKING_DIRECTORY ${STAGE}
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT})
# -X: no Unix owners or extra times; -D: no folder entries.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${ZIP} -q -X -D ${OUTPUT} ${staged}
  WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
