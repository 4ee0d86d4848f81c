# fw_embed_text(<output.cpp> NAMESPACE <ns> FILES <name>=<path> ...)
# Writes, at build time, a source file that defines one `extern const std::string_view <name>`
# per file inside namespace <ns>, holding the file's bytes.
set(FW_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_run.cmake)
function(fw_embed_text output)
  cmake_parse_arguments(E "" "NAMESPACE" "FILES" ${ARGN})
  set(paths)
  set(specs)
  foreach(f IN LISTS E_FILES)
    string(REPLACE "=" ";" pair "${f}")
    list(GET pair 0 name)
    list(GET pair 1 path)
    get_filename_component(path "${path}" ABSOLUTE)
    list(APPEND paths "${path}")
    list(APPEND specs "${name}=${path}")
  endforeach()
  string(REPLACE ";" "|" specs_arg "${specs}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUT=${output} -DNS=${E_NAMESPACE} "-DSPECS=${specs_arg}"
            -P ${FW_EMBED_SCRIPT}
    DEPENDS ${paths} ${FW_EMBED_SCRIPT}
    COMMENT "Embedding ${output}"
    VERBATIM)
endfunction()
