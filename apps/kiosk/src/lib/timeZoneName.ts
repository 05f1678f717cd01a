// Whether a name is a time zone this platform knows: what both the date helpers and the family's
// zone check a zone against.

const zoneValidity = new Map<string, boolean>();

/** True when `zone` is a time-zone name this platform knows ("Europe/Berlin", "UTC"). */
export function isTimeZone(zone: string): boolean {
  let valid = zoneValidity.get(zone);
  if (valid === undefined) {
    try {
      new Intl.DateTimeFormat("en-US", { timeZone: zone });
      valid = zone.length > 0;
    } catch {
      valid = false;
    }
    zoneValidity.set(zone, valid);
  }
  return valid;
}
