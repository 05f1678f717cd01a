// Date formatters shared by every answer. Each Intl.DateTimeFormat holds native ICU memory that
// the process does not give back once freed; making dozens per request grew a busy stand-in by
// gigabytes. One formatter per locale and options serves every request instead.

const MAX_FORMATTERS = 64;
const formatters = new Map<string, Intl.DateTimeFormat>();

/** The shared formatter for `locale` and `options` (a time zone named in them included). */
export function dateFormat(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale}|${JSON.stringify(options)}`;
  let format = formatters.get(key);
  if (!format) {
    // Built first, so that an unknown zone throws before anything is kept.
    format = new Intl.DateTimeFormat(locale, options);
    if (formatters.size >= MAX_FORMATTERS) formatters.delete(formatters.keys().next().value!);
    formatters.set(key, format);
  }
  return format;
}
