#!/usr/bin/env bash
# Audits the codec engine's i686 objects level by level:
#   engine-audit.sh OBJDUMP NM LEVEL OBJECT... [LEVEL OBJECT...]...
# LEVEL is base, generic, sse2, sse3, ssse3 or sse41. Fails when an object
# holds an instruction above its level (base and generic code has no SSE and
# no MMX at all; no object has VEX, MMX or anything newer than SSE4.1), or when
# a symbol is defined at two levels: the linker would keep one copy of an
# inline function or template for every caller, whatever level they run at.
set -euo pipefail
objdump=$1 nm=$2
shift 2

sse1='ldmxcsr|stmxcsr|sfence|prefetchnta|prefetcht[0-2]|maskmovq|movntq|pavgb|pavgw|pextrw|pinsrw|pmaxsw|pmaxub|pminsw|pminub|pmovmskb|pmulhuw|psadbw|pshufw'
sse2='lfence|mfence|clflush|movnti|maskmovdqu'
sse3='addsubpd|addsubps|haddpd|haddps|hsubpd|hsubps|lddqu|movddup|movshdup|movsldup|fisttp[sl]*|monitor|mwait'
ssse3='pabs[bwd]|palignr|phadd[wd]|phaddsw|phsub[wd]|phsubsw|pmaddubsw|pmulhrsw|pshufb|psign[bwd]'
sse41='blendp[sd]|blendvp[sd]|dpp[sd]|extractps|insertps|movntdqa|mpsadbw|packusdw|pblendvb|pblendw|pcmpeqq|pextr[bdq]|pinsr[bdq]|pmaxs[bd]|pmaxu[dw]|pmins[bd]|pminu[dw]|phminposuw|pmov[sz]x[bwd][wdq]|pmuldq|pmulld|ptest|round[ps][sd]'
newer='pcmpestr[im]|pcmpistr[im]|pcmpgtq|crc32[bwlq]?|popcnt|lzcnt|tzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|movbe|aes[a-z]*|pclmul[a-z]*|sha1[a-z0-9]*|sha256[a-z0-9]*|adcx|adox|extrq|insertq|movnts[sd]|femms|emms|pf[a-z0-9]+|pi2f[dw]|pf2i[dw]|pswapd'

# The mnemonics a level must not hold, as one extended regular expression.
forbidden() {
  case $1 in
    base|generic) echo "$sse1|$sse2|$sse3|$ssse3|$sse41|$newer" ;;
    sse2)         echo "$sse3|$ssse3|$sse41|$newer" ;;
    sse3)         echo "$ssse3|$sse41|$newer" ;;
    ssse3)        echo "$sse41|$newer" ;;
    sse41)        echo "$newer" ;;
    *)            echo "engine-audit: unknown level $1" >&2; exit 2 ;;
  esac
}

failures=0
symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT

audit_object() {
  local level=$1 object=$2 pattern found
  pattern=$(forbidden "$level")
  # Instruction lines are "address:<TAB>mnemonic operands"; prefixes such as
  # rep or lock go, so that the mnemonic stands first.
  found=$("$objdump" -d --no-show-raw-insn "$object" |
    awk -F'\t' '/^ *[0-9a-f]+:\t/ { print $2 }' |
    sed -E 's/^((rep[a-z]*|lock|data16|addr32|notrack|bnd|cs|ds) +)+//' |
    awk -v level="$level" -v pattern="^($pattern)\$" '
      { mnemonic = $1; operands = substr($0, length($1) + 2) }
      mnemonic ~ pattern { print; next }
      mnemonic ~ /^v/ && mnemonic !~ /^ver[rw]$/ { print; next }
      operands ~ /%[yz]mm|%k[0-7]/ { print; next }
      operands ~ /(^|[^x])%mm[0-7]/ { print; next }
      (level == "base" || level == "generic") && operands ~ /%xmm/ { print; next }
    ' | sort -u | head -n 5)
  if [ -n "$found" ]; then
    echo "engine-audit: $object ($level level) holds instructions above its level:" >&2
    sed 's/^/    /' <<<"$found" >&2
    failures=$((failures + 1))
  fi
  "$nm" --defined-only -g "$object" | awk -v level="$level" '$2 ~ /^[A-Z]$/ { print $3, level }' >>"$symbols"
}

level=
for argument in "$@"; do
  case $argument in
    base|generic|sse2|sse3|ssse3|sse41) level=$argument ;;
    *) audit_object "$level" "$argument" ;;
  esac
done

shared=$(sort -u "$symbols" | awk '{ levels[$1] = levels[$1] " " $2; count[$1]++ }
  END { for (s in count) if (count[s] > 1) print s ":" levels[s] }' | sort)
if [ -n "$shared" ]; then
  echo "engine-audit: symbols defined at more than one level (give each level's code its own namespace):" >&2
  sed 's/^/    /' <<<"$shared" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
