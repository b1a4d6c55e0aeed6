# ostrelle_warnings(target): the project's warning set on one of its own targets.
function(ostrelle_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
        -Wnull-dereference -Wformat=2)
    if(OSTRELLE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
