# Writes one string script and one listing out of a language's own and the
# framework's:
#   cmake -DLANGUAGE=<script> -DSHARED=<script> -DLANGUAGE_IDS=<listing>
#         -DSHARED_IDS=<listing> -DSCRIPT=<out> -DLISTING=<out> -P JoinStringScripts.cmake
# The script keeps the language's settings (its OUTPUT), then the shared
# strings, then the language's; the listings are simply put one after the
# other, as the generator reads every announced entry wherever it stands.
foreach(var LANGUAGE SHARED LANGUAGE_IDS SHARED_IDS SCRIPT LISTING)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "JoinStringScripts: ${var} is not set")
  endif()
endforeach()

function(split_at_strings path settings strings)
  file(READ ${path} text)
  string(FIND "${text}" "\n+strings\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "JoinStringScripts: ${path} has no +strings line")
  endif()
  math(EXPR body "${at} + 10")
  string(SUBSTRING "${text}" 0 ${body} head)
  string(SUBSTRING "${text}" ${body} -1 tail)
  set(${settings} "${head}" PARENT_SCOPE)
  set(${strings} "${tail}" PARENT_SCOPE)
endfunction()

split_at_strings(${LANGUAGE} settings own)
split_at_strings(${SHARED} unused shared)
file(WRITE ${SCRIPT} "${settings}${shared}${own}")

file(READ ${SHARED_IDS} shared_ids)
file(READ ${LANGUAGE_IDS} language_ids)
file(WRITE ${LISTING} "${shared_ids}${language_ids}")
