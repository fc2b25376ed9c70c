// A table cell of a value as the kit's answer key and the check's gradebook show it: the written form, and
// the words that a screen reader says where they differ.

// A cell showing a value ({ shown, spoken }); where the written form is not what a screen reader would say
// (a power of ten), the words are in the cell for it and the written form is hidden from it.
export function valueCell({ shown, spoken }) {
  const td = document.createElement('td');
  if (shown.replace('\u2212', 'minus ') === spoken) {
    td.textContent = shown;
    return td;
  }
  const seen = document.createElement('span');
  seen.setAttribute('aria-hidden', 'true');
  seen.textContent = shown;
  const heard = document.createElement('span');
  heard.className = 'visually-hidden';
  heard.textContent = spoken;
  td.append(seen, heard);
  return td;
}
