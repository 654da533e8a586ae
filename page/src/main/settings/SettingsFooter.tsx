import { contactUrl, openExternalUrl, projectHomeUrl, supportUrl } from './externalLinks';
import { t, tx } from '../../i18n';

interface FooterLinkProps {
  url: string;
  children: string;
}

// The link does not navigate the page: the click opens the address beside the application.
function FooterLink({ url, children }: FooterLinkProps) {
  return (
    <a
      class="settings-footer__link"
      href="#"
      onClick={(event) => {
        event.preventDefault();
        void openExternalUrl(url);
      }}
    >
      {children}
    </a>
  );
}

export function SettingsFooter() {
  return (
    <footer class="settings-footer">
      <p>{t('Calmora is made with care, to keep your work days calm and healthy.')}</p>
      <p>
        {/* Translators: {support}, {website} and {note} are the three links' texts, translated below. */}
        {tx('Enjoying it? {support}, visit the {website} or {note}.', {
          support: <FooterLink url={supportUrl}>{t('Support Calmora')}</FooterLink>,
          website: <FooterLink url={projectHomeUrl}>{t('website')}</FooterLink>,
          note: <FooterLink url={contactUrl}>{t('send us a note')}</FooterLink>,
        })}
      </p>
    </footer>
  );
}
