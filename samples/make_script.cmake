# Writes the sample files and the sample definition script.
#   -DGENERATOR=halvex-make-samples -DDEFS=halvex-defs -DWORK=dir
#   -DCLAMAV_FILES=a;b;... -DSAMPLES_OUT=dir -DSCRIPT_OUT=file
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}" "${SAMPLES_OUT}")
execute_process(COMMAND "${GENERATOR}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "halvex-make-samples failed")
endif()

set(lines "")
macro(sign name file)
  execute_process(COMMAND "${DEFS}" sign --name "${name}" "${file}" OUTPUT_VARIABLE line RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "halvex-defs sign failed for ${file}")
  endif()
  string(APPEND lines "${line}")
endmacro()

file(STRINGS "${WORK}/samples.list" samples)
foreach(entry IN LISTS samples)
  string(REPLACE "\t" ";" fields "${entry}")
  list(GET fields 0 file)
  list(GET fields 1 name)
  sign("${name}" "${WORK}/${file}")
  file(COPY "${WORK}/${file}" DESTINATION "${SAMPLES_OUT}")
endforeach()

foreach(file IN LISTS CLAMAV_FILES)
  get_filename_component(base "${file}" NAME)
  sign("Halvex.Test.ClamAV.${base}" "${file}")
  file(COPY "${file}" DESTINATION "${SAMPLES_OUT}")
endforeach()

file(READ "${WORK}/sms-sample.txt" sms)
execute_process(COMMAND "${DEFS}" sign-text --name "Halvex.Sample.Sms" "${sms}" OUTPUT_VARIABLE line RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "halvex-defs sign-text failed")
endif()
string(APPEND lines "${line}")

file(WRITE "${WORK}/signatures.txt" "${lines}")
get_filename_component(script_dir "${SCRIPT_OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${script_dir}")
execute_process(COMMAND "${DEFS}" write-script --out "${SCRIPT_OUT}" INPUT_FILE "${WORK}/signatures.txt"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "halvex-defs write-script failed")
endif()
