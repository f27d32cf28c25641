# cmake -DGZIP=... -DINPUT=file -DOUTPUT=file.gz -P gzip.cmake
# Compressed as Debian wants documentation: best compression, and neither the
# name nor the time stamp inside, so the same input gives the same bytes.
execute_process(COMMAND ${GZIP} -9nc ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
