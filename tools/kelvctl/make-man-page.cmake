# Writes kelvctl's manual page, kelvctl(1), from its help: the command
# reference of tools/kelvctl/README.md, whose blocks are each command's
# --help word for word (a test compares them, tools/kelvctl/update-readme-help
# rewrites them). Reading the README rather than running kelvctl lets the
# cross build make the same page without running kelvctl.exe.
#
#   cmake -DREADME=tools/kelvctl/README.md -DOUT=kelvctl.1 -DVERSION=1.0.0 -P make-man-page.cmake

cmake_minimum_required(VERSION 3.20)

file(READ ${README} readme)

# roff: a backslash is \e, a hyphen in an option \-, and a line that starts
# with a dot or an apostrophe would be a request.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "\n." "\n\\&." text "${text}")
  string(REPLACE "\n'" "\n\\&'" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(page ".TH KELVCTL 1 \"\" \"kelvctl ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nkelvctl \\- the command\\-line host of KELVAPI\n")
string(APPEND page ".SH SYNOPSIS\n.B kelvctl\n.I COMMAND\n[\n.I OPTIONS\n]\n.br\n.B kelvctl\n.I COMMAND\n.B \\-\\-help\n.br\n.B kelvctl \\-\\-version\n")
string(APPEND page ".SH DESCRIPTION\nkelvctl drives every export of KELVAPI from a shell. It loads the library as a host does: "
                   "the file beside itself by its full path, which in turn loads its three siblings from the same folder.\n"
                   ".PP\nEach section below is the help of one command, as\n.B kelvctl\n.I COMMAND\n.B \\-\\-help\nprints it.\n")

set(rest "${readme}")
set(count 0)
while(TRUE)
  string(FIND "${rest}" "\n### kelvctl" heading)
  if(heading EQUAL -1)
    break()
  endif()
  math(EXPR heading "${heading} + 5")
  string(SUBSTRING "${rest}" ${heading} -1 rest)
  string(FIND "${rest}" "\n" title_end)
  string(SUBSTRING "${rest}" 0 ${title_end} title)
  string(FIND "${rest}" "```text\n" open)
  if(open EQUAL -1)
    break()
  endif()
  math(EXPR open "${open} + 8")
  string(SUBSTRING "${rest}" ${open} -1 rest)
  string(FIND "${rest}" "```" close)
  string(SUBSTRING "${rest}" 0 ${close} help)
  string(SUBSTRING "${rest}" ${close} -1 rest)
  roff_text("${help}" help)
  roff_text("${title}" title)
  if(count EQUAL 0)
    string(APPEND page ".SH COMMANDS\n")
  endif()
  string(APPEND page ".SS \"${title}\"\n.nf\n${help}.fi\n")
  math(EXPR count "${count} + 1")
endwhile()
if(count LESS 2)
  message(FATAL_ERROR "${README}: no command reference found (### kelvctl ... blocks)")
endif()

string(APPEND page ".SH FILES\nThe panel descriptions are small JSON files; see the examples that ship with KELVAPI "
                   "(examples/panels/).\n")
string(APPEND page ".SH \"EXIT STATUS\"\n0 status 0, 1 another status, 2 bad command line, 3 bad input file or unwritable "
                   "output, 4 library not loadable, 5 unexpected error, 6 the display refused or did not keep the ramp (apply).\n")
file(WRITE ${OUT}.tmp "${page}")
file(RENAME ${OUT}.tmp ${OUT})
