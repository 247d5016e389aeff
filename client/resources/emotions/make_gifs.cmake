# Joins the four frames of every emoticon into an endlessly looping GIF.
foreach(i RANGE 1 32)
  execute_process(
    COMMAND ${CONVERT} -dispose background -delay 18 -loop 0
            ${OUT}/frames/${i}_0.png ${OUT}/frames/${i}_1.png ${OUT}/frames/${i}_2.png ${OUT}/frames/${i}_3.png
            ${OUT}/${i}.gif
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert failed for emoticon ${i}")
  endif()
endforeach()
