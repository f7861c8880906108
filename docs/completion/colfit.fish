# SPDX-License-Identifier: MIT
# fish completion for colfit
#
# Offers the options while colfit still scans for them (up to "--", a lone "-" or the first
# word that is not an option, as the program itself does), and file names everywhere else.

function __colfit_scanning_options
    for word in (commandline -opc)[2..-1]
        switch $word
            case -- --
                return 1
            case '-?*'
            case '*'
                return 1
        end
    end
    return 0
end

function __colfit_option_wanted
    __colfit_scanning_options; and string match -q -- '-*' (commandline -ct)
end

complete -c colfit -n __colfit_option_wanted -f -a -/ -d 'restore the defaults (-2 -f)'
complete -c colfit -n __colfit_option_wanted -f -a -V -d 'write the version line'
complete -c colfit -n __colfit_option_wanted -f -a -1 -d 'one-column parentheses'
complete -c colfit -n __colfit_option_wanted -f -a -2 -d 'two-column parentheses (the default)'
complete -c colfit -n __colfit_option_wanted -f -a -f -d 're-space behind runs of blanks only (the default)'
complete -c colfit -n __colfit_option_wanted -f -a -h -d 'write the usage line and exit'
complete -c colfit -n __colfit_option_wanted -f -a -n -d 'copy blanks one for one'
complete -c colfit -n __colfit_option_wanted -f -a -p -d 're-space behind the ideographic full stop and comma too'
complete -c colfit -n __colfit_option_wanted -f -a -- -d 'end of the options'
