# fish completion for gainscout. Installed as share/fish/vendor_completions.d/gainscout.fish,
# which fish searches through XDG_DATA_DIRS.

# The descriptions are the help texts; the targets (-x: a value that is no file name) are
# numbers, so nothing is offered for them. Any other word is the input, a file.
complete -c gainscout -s h -l help -d 'Prints help information'
complete -c gainscout -s V -l version -d 'Prints version information'
complete -c gainscout -s i -l i -x -d 'Integrated loudness target. Range is -70.0 - -5.0. Default value is -16.0'
complete -c gainscout -s l -l lra -x -d 'Loudness range target. Range is 1.0 - 20.0. Default value is 6.0'
complete -c gainscout -s t -l tp -x -d 'Maximum true peak. Range is -9.0 - +0.0. Default value is -1.0'
