# Converts the sample and lets the shared checker read the pair as players will.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLE} DESTINATION ${WORK})
get_filename_component(name ${SAMPLE} NAME_WE)
execute_process(COMMAND ${CLI} convert --method pc ${WORK}/${name}.srt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quilldeck-cli exited with ${rc}")
endif()
set(ENV{OMP_THREAD_LIMIT} 1)
# The OCR reads English only: the last cue, in Greek, is left out of it.
execute_process(COMMAND python3 ${CHECK} ${WORK}/${name}.srt ${WORK}/${name}.idx --require-header --ocr-count 4
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vobsub_check failed (${rc})")
endif()
