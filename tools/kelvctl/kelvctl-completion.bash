# bash completion for kelvctl: commands, each command's options, and the
# values of --vendor and --gamut; file names elsewhere.
_kelvctl() {
    local cur prev command
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    command=${COMP_WORDS[1]}
    local commands="ramp factory gamut check make-profile show diff history undo status chart verify keep load-vcgt --help --version"
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    case "$prev" in
        --vendor) COMPREPLY=($(compgen -W "win cui amd nv igcl qcom" -- "$cur")); return ;;
        --gamut) COMPREPLY=($(compgen -W "none srgb adobe-rgb dci-p3 display-p3" -- "$cur")); return ;;
        --form) COMPREPLY=($(compgen -W "vcgt mhc2 both" -- "$cur")); return ;;
        --kelvin|--mode|--engine-flag|--dc-scale|--steps|--words|--greys|--tolerance|--delta-e) return ;;
    esac
    local options=""
    case "$command" in
        ramp) options="--vendor --kelvin --panel --gamut --profile --out --dry-run --no-backup --mode --engine-flag --dc-scale --words --json --csv --svg" ;;
        factory) options="--panel --ramps --out --json" ;;
        gamut) options="--panel --profile --gamut --matrix-out --out --dry-run --no-backup --json" ;;
        make-profile) options="--panel --json" ;;
        keep) options="--kelvin --panel --panel-edid --panel-icc --profile --form --temperature-only --out --dry-run --no-backup --json" ;;
        load-vcgt) options="--output --json" ;;
        undo) options="--steps --json" ;;
        chart) options="--greys --primaries --json" ;;
        verify) options="--kelvin --panel --panel-edid --panel-icc --measurements --tolerance --delta-e --svg --json" ;;
        check|show|diff|history|status) options="--json" ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _kelvctl kelvctl
