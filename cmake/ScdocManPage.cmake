# cmake -DSCDOC=... -DGZIP=... -DSOURCE=page.scd -DOUTPUT=page.1.gz -P ScdocManPage.cmake
# Builds a manual page from its scdoc source, compressed as Debian wants it
# (gzip -9n: no name, no time stamp). OUTPUT appears only when complete.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${OUTPUT}.page
                RESULT_VARIABLE status)
if(status EQUAL 0)
  execute_process(COMMAND ${GZIP} -9n -c ${OUTPUT}.page OUTPUT_FILE ${OUTPUT}.part
                  RESULT_VARIABLE status)
endif()
file(REMOVE ${OUTPUT}.page)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "cannot build ${OUTPUT} from ${SOURCE}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
